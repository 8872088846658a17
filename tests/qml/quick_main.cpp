// Runner of the QML component tests: the Vornacle module is linked in statically.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(VornaclePlugin)

QUICK_TEST_MAIN(vornacle)
