#pragma once
// One include for the macOS platform interfaces the program uses, served by
// our stand-in (see the header of each framework for what it does here):
//   CoreFoundation.h       CF objects, run loops, tap ports, live-object count
//   CoreGraphics.h         Quartz event taps, sources, events, posting
//   ApplicationServices.h  AXIsProcessTrusted
//   Carbon.h               hot keys, system shortcut table, secure input
//   Foundation.h           NSAutoreleasePool, NSBundle
//   AppKit.h               NSEvent, local key monitor, NSApplication
//   libproc.h              proc_pidinfo, proc_pidpath
//   mach_time.h            mach_absolute_time, mach_timebase_info
//   SkyLight.h             where the private tap switch is loaded from
// Tests and tools drive the shared simulated world through standin/world.h.

#include "standin/AppKit.h"
#include "standin/ApplicationServices.h"
#include "standin/Carbon.h"
#include "standin/CoreFoundation.h"
#include "standin/CoreGraphics.h"
#include "standin/Foundation.h"
#include "standin/SkyLight.h"
#include "standin/libproc.h"
#include "standin/mach_time.h"
