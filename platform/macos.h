#pragma once
// The one include of the macOS frameworks' C interfaces for the program's own
// code: on a Mac the system's headers, elsewhere the stand-in's headers of
// the same names and layouts. Objective-C (NSEvent, NSBundle, NSApplication,
// autorelease pools) is not here: it stays in the Mac's own files, behind the
// plain functions of platform/appkit.h and platform/key_monitor.h.
#if defined(__APPLE__)
#include <ApplicationServices/ApplicationServices.h>
#include <Carbon/Carbon.h>
#include <CoreFoundation/CoreFoundation.h>
#include <CoreGraphics/CoreGraphics.h>
#include <libproc.h>
#include <mach/mach_time.h>
#else
#include "standin/ApplicationServices.h"
#include "standin/Carbon.h"
#include "standin/CoreFoundation.h"
#include "standin/CoreGraphics.h"
#include "standin/libproc.h"
#include "standin/mach_time.h"
#endif

namespace vn {

// The system-defined event type (AppKit's NSEventTypeSystemDefined), as
// Quartz taps see it; Quartz itself gives it no name.
inline constexpr CGEventType kSystemDefinedEvent = CGEventType(14);

}  // namespace vn
