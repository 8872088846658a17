import QtQuick

// One of the announcer's voices (ui/access/Announcer.h): a node of the accessible
// tree that a screen reader hears when it is shown or renamed.
Item {
    visible: false
    Accessible.role: Accessible.Notification
}
