import QtQuick
import QtTest
import Vornacle
import VornacleTest

// The announcer's batching, pacing and following of the focused control, and
// that each text spoken is also asked of the system's screen reader (the one
// way to VoiceOver), progress after what it is saying and the rest at once.
// What a screen reader hears of it is tested over the accessibility bus (tests/e2e).
Item {
    id: root
    width: 400
    height: 300

    Announcer {
        id: announcer
        pacedTopics: [Topic.Sequence]
        pages: ({ [Topic.Plan]: planPage, [Topic.Panel]: panelSlot.item })
    }
    // The pages that show a topic: one built but perhaps hidden, one built only while open.
    Item { id: planPage }
    Loader { id: panelSlot; active: false; sourceComponent: Item {} }
    ProgramButton { id: first; x: 10; y: 10; width: 120; height: 32; text: "Start check" }
    ProgramButton { id: second; x: 10; y: 60; width: 120; height: 32; text: "Open" }
    // Takes the keys without being a control of its own, as the key capture does.
    FocusScope { id: capture; width: 1; height: 1 }

    SignalSpy { id: spoken; target: announcer; signalName: "announced" }

    TestCase {
        name: "Announcer"
        when: windowShown

        function init() {
            announcer.interval = 1000
            announcer.spacing = 0
            first.text = "Start check"
            second.text = "Open"
            first.forceActiveFocus()
            wait(0)
            spoken.clear()
            VnTest.takeAnnouncementRequests()
        }

        // What the system's reader was asked since the last look: [text, priority] each.
        function requested() {
            return VnTest.takeAnnouncementRequests().map((r) => [r.text, r.priority])
        }

        // One turn's messages are heard once, each topic in its last form, the focused label last.
        function test_turn_data() {
            return [
                { tag: "replaced", calls: [[Topic.Status, "Waiting"], [Topic.Status, "Press a key"]], heard: "Press a key" },
                { tag: "two topics", calls: [[Topic.Status, "Done"], [Topic.Plan, "Add steps"]], heard: "Done Add steps" },
                { tag: "withdrawn", calls: [[Topic.Status, "Done"], [Topic.Plan, "Hint"], [Topic.Plan, ""]], heard: "Done" },
                { tag: "same text twice", calls: [[Topic.Status, "Done"], [Topic.Page, "Done"]], heard: "Done" },
                { tag: "label after outcome", calls: [["focus-label", "Cancel"], [Topic.Status, "Press a key"]],
                  heard: "Press a key Cancel" },
                { tag: "alone", calls: [[Topic.Status, "Done"], ["alone", "English"], [Topic.Status, "Ready"]], heard: "English" },
            ]
        }
        function test_turn(data) {
            for (const [topic, message] of data.calls) {
                if (topic === "focus-label")
                    first.text = message
                else if (topic === "alone")
                    announcer.announceAlone(Topic.Language, message)
                else
                    announcer.announce(topic, message)
            }
            tryCompare(spoken, "count", 1)
            compare(announcer.text, data.heard)
            wait(20)
            compare(spoken.count, 1)
            compare(requested(), [[data.heard, "high"]])
        }

        // A paced topic waits for its interval; others are not held behind it.
        function test_paced() {
            announcer.announce(Topic.Sequence, "3 seconds")
            tryCompare(announcer, "text", "3 seconds")
            announcer.interval = 3600000
            announcer.announce(Topic.Sequence, "2 seconds")
            announcer.announce(Topic.Sequence, "1 second")
            announcer.announce(Topic.Status, "Testing")
            tryCompare(announcer, "text", "Testing")
            wait(20)
            compare(announcer.text, "Testing")
            announcer.interval = 0
            tryCompare(announcer, "text", "1 second")
            compare(requested(), [["3 seconds", "medium"], ["Testing", "high"], ["1 second", "medium"]])
            // Progress heard with an outcome cuts off what the reader is saying, as the outcome does.
            announcer.announce(Topic.Sequence, "Sending")
            announcer.announce(Topic.Status, "Done")
            tryCompare(announcer, "text", "Sending Done")
            compare(requested(), [["Sending Done", "high"]])
        }

        // What comes right after a show waits for the spacing and is heard as
        // one, so a reader that fetches the name late still hears each message.
        function test_spacing() {
            announcer.announce(Topic.Status, "Preparing test")
            tryCompare(announcer, "text", "Preparing test")
            announcer.spacing = 3600000
            announcer.announce(Topic.Status, "Sequence starts soon")
            announcer.announce(Topic.Plan, "Add steps")
            wait(20)
            compare(announcer.text, "Preparing test")
            compare(spoken.count, 1)
            announcer.spacing = 0
            tryCompare(announcer, "text", "Sequence starts soon Add steps")
            compare(spoken.count, 2)
            compare(requested(), [["Preparing test", "high"], ["Sequence starts soon Add steps", "high"]])
        }

        // A page's topic is heard only while its page is shown when the turn
        // ends; the window's own topics always.
        function test_pages_data() {
            return [
                { tag: "shown", plan: true, panel: true, heard: "Ready Add steps Nothing found" },
                { tag: "page hidden", plan: false, panel: true, heard: "Ready Nothing found" },
                { tag: "page not built", plan: true, panel: false, heard: "Ready Add steps" },
                { tag: "hidden within the turn", plan: true, hideInTurn: true, panel: false, heard: "Ready" },
            ]
        }
        function test_pages(data) {
            planPage.visible = data.plan
            panelSlot.active = data.panel
            announcer.announce(Topic.Status, "Ready")
            announcer.announce(Topic.Plan, "Add steps")
            announcer.announce(Topic.Panel, "Nothing found")
            if (data.hideInTurn)
                planPage.visible = false
            tryCompare(spoken, "count", 1)
            compare(announcer.text, data.heard)
            planPage.visible = true
            panelSlot.active = false
            compare(requested(), [[data.heard, "high"]])
        }

        // The control a reader takes as current: the focused one, or the last
        // one before the focus went to an item that is no control.
        function test_follows_focus() {
            second.text = "Close"
            wait(20)
            compare(spoken.count, 0, "an unfocused button's rename")
            capture.forceActiveFocus()
            first.text = "Cancel"
            tryCompare(announcer, "text", "Cancel")
            second.forceActiveFocus()
            first.text = "Locate the app"
            second.text = "Open"
            tryCompare(announcer, "text", "Open")
            wait(20)
            compare(announcer.text, "Open")
            compare(requested(), [["Cancel", "high"], ["Open", "high"]])
        }
    }
}
