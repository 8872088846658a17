#include "ui/items/NumberItem.h"

namespace vn {

NumberItem::NumberItem(QQuickItem* parent) : FocusItem(parent) { setFlag(ItemIsFocusScope); }

bool NumberItem::offer(int wanted) {
    if (!isEnabled() || wanted == value_ || wanted < from_ || wanted > to_) return false;
    emit valueModified(wanted);
    return true;
}

}  // namespace vn
