// The platform's native look as a style plug-in: the application asks the style factory for
// "macos". Here the native look is Qt's own Fusion style under that name.
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStylePlugin>

class MacStylePlugin : public QStylePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "macos.json")

public:
    QStyle* create(const QString& key) override {
        if (key.compare(QLatin1String("macos"), Qt::CaseInsensitive) != 0) {
            return nullptr;
        }
        return new QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }
};

#include "MacStyle.moc"
