import QtQuick
import Vornacle

// Lists the global-listener candidates, which opens the app selection panel,
// and hands the keyboard focus to the panel's first control so that nothing
// of the check card keeps it while the panel covers the page. Places itself.
ProgramButton {
    // The main window's focus scope around the app selection panel; when the
    // host does not hand it in, the window's item named "appPanelScope".
    property PanelScope panelFocusScope: null

    function findPanelScope() {
        if (panelFocusScope)
            return panelFocusScope
        const search = function(item) {
            if (!item)
                return null
            if (item.objectName === "appPanelScope")
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = search(item.children[i])
                if (found)
                    return found
            }
            return null
        }
        return search(Window.window ? Window.window.contentItem : null)
    }

    x: Theme.pageMargin
    y: 410
    width: Theme.contentWidth
    height: 36
    radius: Theme.buttonRadius
    font.pixelSize: 13
    text: Lang.pick("检查全局监听", "Check global listeners", "グローバル監視を調べる")
    onClicked: {
        // Pressed from the keyboard the button holds the focus; a pointer press took it away.
        const byKeyboard = activeFocus
        AppWindow.listListenerCandidates()
        const scope = findPanelScope()
        if (scope)
            scope.focusFirstControl(byKeyboard)
    }
}
