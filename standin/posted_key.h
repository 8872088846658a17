#pragma once
// What the window server hands the frontmost window when a program posts a
// key event: the toolkit's key event, which still tells where it came from.
#include <QKeyEvent>
#include <cstdint>

namespace vn::standin {

// A key event that a program posted (CGEventPost), as the window server hands
// it to the frontmost window: the toolkit's key event with the posted event's
// source user data (kCGEventSourceUserData). Keys typed on the keyboard carry none.
class PostedKeyEvent : public QKeyEvent {
public:
    PostedKeyEvent(QEvent::Type type, int key, quint32 x11ScanCode, const QString& text, int64_t sourceUserData)
        : QKeyEvent(type, key, Qt::NoModifier, x11ScanCode, 0, 0, text), sourceUserData_(sourceUserData) {}
    PostedKeyEvent* clone() const override { return new PostedKeyEvent(*this); }
    int64_t sourceUserData() const { return sourceUserData_; }

protected:
    PostedKeyEvent(const PostedKeyEvent&) = default;

private:
    int64_t sourceUserData_;
};

// The source user data of the event a key event came from: a posted one's, else 0.
int64_t sourceUserData(const QKeyEvent& event);

}  // namespace vn::standin
