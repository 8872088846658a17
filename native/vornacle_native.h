#ifndef VORNACLE_NATIVE_H
#define VORNACLE_NATIVE_H
/*
 * The native event-tap library: plain C functions, fixed-width integers and
 * one-byte booleans, so any caller can bind to it. No exception ever leaves
 * these functions.
 *
 * vn_filter_*   serve the global-listener check and the guardian mode; they
 *               answer in heap-allocated NUL-terminated UTF-8 JSON texts that
 *               the caller releases with vn_filter_free (and nothing else).
 * vn_sequence_* serve the sequence test with plain values, Quartz events and
 *               one fixed 4,104-byte record.
 */
#include <stdint.h>

/* The two Quartz object types of the interface, as the platform declares them
   (its own struct tags, reserved names that only the platform may choose). */
typedef struct __CGEvent* CGEventRef;             /* NOLINT(bugprone-reserved-identifier) */
typedef struct __CGEventSource* CGEventSourceRef; /* NOLINT(bugprone-reserved-identifier) */

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t vn_bool;

/* Size of the record that vn_sequence_take copies out. */
#define VN_RECEIVER_RECORD_SIZE 4104

/* One observed receiver of a marked hot-key event, in the machine's byte order. */
typedef struct ReceiverRecord {
    uint32_t pid;    /* 1 .. 2,147,483,647 */
    uint32_t ms;     /* vn_sequence_clock() when the event was seen */
    char path[4096]; /* executable path, NUL-terminated; empty when unreadable */
} ReceiverRecord;

/* Opaque: callers only pass the pointer back. */
typedef struct SequenceObserver SequenceObserver;

/* Called with the context; returns non-zero to stop the observation. */
typedef vn_bool (*vn_cancel_fn)(void* context);

/* ---- listener check and guardian ---- */
/* Releases a text that a vn_filter_* function returned; NULL is ignored. */
void vn_filter_free(char* text);
/* The programs with an active global tap on key events: {"candidates": [record,
   ...]}, one record per process (native/filter_records.h names its fields), or
   a native error text when the tap list cannot be read; NULL on failure. */
char* vn_filter_candidates(void);
/* 0 when the process of `record` (a candidate record) still reads as in it,
   its active taps switched off when `expect_disabled` is set, else 1 (a text
   that is no record included). */
int32_t vn_filter_validate(const char* record, vn_bool expect_disabled);
/* vn_filter_validate over a JSON array of `count` records, each with its own
   flag, against one reading of the system's tap list: 0 when every record
   still matches, else 1. */
int32_t vn_filter_validate_all(const char* records, const vn_bool* expect_disabled, uint32_t count);
/* The guardian mode; returns the process's exit status. */
int32_t vn_filter_guardian(void);
/* The first argument that makes the program a guardian. */
#define VN_FILTER_GUARDIAN_FLAG "--vornacle-filter-guardian"
enum {
    VN_GUARDIAN_RESTORED = 0,     /* held, then switched everything back on */
    VN_GUARDIAN_NOT_RESTORED = 3, /* held, but a tap could not be switched back on */
    VN_GUARDIAN_NO_REQUEST = 64,  /* no complete request line (or a signal while it came) */
    VN_GUARDIAN_CHANGED = 65,     /* the program no longer matches the request */
    VN_GUARDIAN_UNSUPPORTED = 69, /* the private tap switch is missing */
    VN_GUARDIAN_NO_OUTPUT = 71    /* its standard output cannot be set up */
};
/* Switches back on every active tap of a record, in the process the record
   was taken from (the same pid and start time, and every tap the same but for
   its enabled state; its path and bundle do not matter); 0 when the process
   then reads with every tap as in the record, else 1. For a guardian that
   ended without restoring. */
int32_t vn_filter_restore(const char* record);
/* 0 when the process of each of the `count` records of a JSON array, still
   the one the record was taken from as vn_filter_restore tells it, reads with
   every tap as in the record; else 1. The last look at a check's restore. */
int32_t vn_filter_verify_restored(const char* records, uint32_t count);
/* Posts the combination `key_code` with `flags`, marked, and watches on the
   calling thread which taps and processes it reaches: {"mask": ..., "receivers":
   [{"pid", "path"}, ...]}, or a native error text (no permission, secure input,
   keys held, cancelled through `cancelled`, or an incomplete observation);
   NULL on failure. */
char* vn_filter_observe(uint32_t key_code, uint64_t flags, vn_cancel_fn cancelled, void* context);

/* ---- posted key pairs ---- */
/* Posts a keyboard key-down at the HID location, waits gap_ms and posts its
   key-up, with a child of this program (its own executable, started with
   VN_KEY_GUARD_FLAG) standing by that posts the key-up should this process
   end in between: no end of the poster leaves a key down. One child stands
   by for every pair of the calling thread, started with its first (or by
   vn_key_pair_stand_by) and ended with the thread. The gap is timed against
   a deadline. 0 when both were posted; 1 when nothing was posted (the child
   could not be started). */
int32_t vn_post_key_pair(CGEventRef down, CGEventRef up, uint32_t gap_ms);
/* Starts the calling thread's stand-by child now unless it runs already, so
   that a timed wait around the thread's first pair does not pay for its start.
   0 when it stands by, 1 when it could not be started. */
int32_t vn_key_pair_stand_by(void);
/* The first argument that makes the program that stand-by child. */
#define VN_KEY_GUARD_FLAG "--vornacle-key-guard"
/* The stand-by child's whole body; returns the process's exit status. */
int32_t vn_key_guard(void);

/* ---- sequence test ---- */
/* Milliseconds of the monotonic clock, wrapping at 2^32: the receiver
   records' `ms` and the host's clock words, compared by difference. */
uint32_t vn_sequence_clock(void);
/* 1 when `pid` is this process's parent (the host's check that its starter is still there). */
vn_bool vn_sequence_parent(int32_t pid);
/* Releases an event or source that this library returned; NULL is ignored. */
void vn_sequence_release(const void* object);
/* A new private event source, which the caller releases with
   vn_sequence_release; NULL when the clock's time base or the source cannot
   be had. */
CGEventSourceRef vn_sequence_source(void);
/* The modifier flags the system holds now. */
uint64_t vn_sequence_flags(void);
/* 1 when the system holds `key_code` down; 0 for codes past the keyboard's
   (the media keys, whose state is not kept). */
vn_bool vn_sequence_held(uint32_t key_code);
/* A new key-down or key-up event from `source`, which the caller releases
   with vn_sequence_release; NULL on failure. Codes from keys::kMediaKeyBase
   (base/key_classes.h) are media keys, made as system-defined events; a modifier
   but fn is made as a change of flags. */
CGEventRef vn_sequence_event(CGEventSourceRef source, uint32_t key_code, vn_bool down);
/* Posts `event` at the HID location, stamped now, with `flags` (a media key's
   down or up state added) and `marker` in its user-data field, by which the
   observer knows it. The event stays the caller's; NULL is ignored. */
void vn_sequence_post(CGEventRef event, uint64_t flags, int64_t marker, uint32_t key_code, vn_bool down);
/* A listen-only tap on the calling thread's run loop that records each
   hand-over of a hot-key event marked with `marker` to another process, once
   activated; NULL when the tap cannot be made. Every vn_sequence_* call on
   the observer comes from that thread; the caller frees it with
   vn_sequence_observer_free. */
SequenceObserver* vn_sequence_observer(int64_t marker);
/* Starts the recording: hand-overs seen before are not records. */
void vn_sequence_activate(SequenceObserver* observer);
/* Runs the thread's run loop over the events already queued (about 1 ms),
   recording what the tap sees; nothing after vn_sequence_observer_stop. */
void vn_sequence_pump(SequenceObserver* observer);
/* Copies the oldest record not yet taken into `out`, which holds
   VN_RECEIVER_RECORD_SIZE bytes (a ReceiverRecord); 0, `out` untouched, when
   none is left or an argument is NULL. Records can be taken after the stop. */
vn_bool vn_sequence_take(SequenceObserver* observer, void* out);
/* 1 when hand-overs may be missing: the system switched the tap off, or
   more came than the observer holds (256). */
vn_bool vn_sequence_incomplete(SequenceObserver* observer);
/* Ends the recording and removes the tap; the records stay. A second stop,
   or one of NULL, does nothing. */
void vn_sequence_observer_stop(SequenceObserver* observer);
/* Stops the observer if it runs, then frees it; NULL is ignored. */
void vn_sequence_observer_free(SequenceObserver* observer);

#ifdef __cplusplus
}
#endif

#endif
