#pragma once
// Stand-in for the Accessibility gate. The answer is the world's "trusted"
// switch (vn::world::setTrusted, `vornacle-world set trusted on|off`), read
// afresh on every call so it can change at any moment.

bool AXIsProcessTrusted();
