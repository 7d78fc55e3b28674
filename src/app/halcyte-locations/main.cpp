// halcyte-locations: the Dialing Locations editor. The client starts it when
// no current dialing location exists; with none at all it goes straight to
// creating the first one, which becomes current.
#include "CountryList.h"
#include "LocationsWindow.h"
#include "MessagePresenter.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("halcyte-locations"));
    QApplication::setApplicationDisplayName(QObject::tr("Dialing Locations"));
    QApplication::setApplicationVersion(QStringLiteral(HALCYTE_VERSION));

    try {
        Locations::CountryList::seedIfMissing();
    } catch (const std::runtime_error &e) {
        // The built-in country list still serves; only the hive is not filled.
        showError(QString::fromUtf8(e.what()));
    }

    LocationsWindow window;
    window.show();
    window.offerFirstLocation();
    return app.exec();
}
