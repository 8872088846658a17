// A tap-switch library that lacks the switch, for the "symbol missing" case.
extern "C" {
__attribute__((visibility("default"))) int vn_skylight_without_switch = 1;
}
