#pragma once
// Types of other libraries that the AppWindow contract hands to QML. Declaring
// them here puts them into the module's type description, so QML tooling can
// follow every contract property to its type.
#include <QtQml/qqmlregistration.h>
#include <QAbstractItemModel>
#include <QObject>

namespace vn {

// The base of every row model (`listenerCandidates`, `planSteps`, ...), with
// its members: known to QML, never created by it.
struct AbstractItemModelForeign {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

}  // namespace vn
