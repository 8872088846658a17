// The fade of a button that turns disabled, shared by the tests of the buttons
// and of the main window: over 110 ms with ease-out down to `dimmed`, never a
// jump. `test` is the TestCase that checks, `animations` the hook that holds
// and steps the animation clock, `disable` what disables the button.
function checkEaseOutFade(test, animations, button, disable, dimmed) {
    test.compare(button.opacity, 1)
    // The animation clock moves only in the steps below.
    animations.holdAnimations(true)
    disable()
    test.verify(button.opacity > dimmed, "the change is animated, not immediate")
    const course = []  // the opacity after every 10 ms
    for (let i = 0; i < 13; ++i) {
        animations.stepAnimations(10)
        course.push(button.opacity)
    }
    animations.holdAnimations(false)
    test.verify(course[9] > dimmed + 0.002, "still fading at 100 ms: " + course)
    test.fuzzyCompare(course[11], dimmed, 0.001)
    // Ease-out: half-way through the time, clearly more than half of the way
    // is done (a linear fade would sit on the diagonal).
    const progress = (1 - course[4]) / (1 - dimmed)
    test.verify(progress > 0.5 + 0.08, "progress " + progress + " at 50 of 110 ms: " + course)
    test.compare(button.opacity, dimmed)
}
