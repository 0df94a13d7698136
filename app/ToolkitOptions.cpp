/*
 * Sorts each dashed argument by its bare name into options that take a value, options that stand
 * alone and the rest, and copies only the rest, in order, until "--" ends the sorting.
 */
#include "app/ToolkitOptions.h"

namespace ToolkitOptions {

namespace {

// Qt accepts each with one dash or two.
const QStringList WithValue = {
    QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"), QStringLiteral("geometry"),
    QStringLiteral("qwindowtitle"), QStringLiteral("title"), QStringLiteral("qwindowicon"),
    QStringLiteral("icon"), QStringLiteral("session"), QStringLiteral("style"),
    QStringLiteral("stylesheet"), QStringLiteral("display"), QStringLiteral("name"),
    QStringLiteral("visual"),
};
const QStringList Flags = {
    QStringLiteral("reverse"), QStringLiteral("testability"), QStringLiteral("widgetcount"),
    QStringLiteral("sync"), QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("cmap"),
};

QString nameOf(const QString &argument)
{
    // Expects a leading dash. "--style=fusion" and "-style" both give "style": without '=' indexOf
    // returns -1, and left() with a negative length returns the whole string.
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    return name.left(name.indexOf(QLatin1Char('=')));
}

}

QStringList without(const QStringList &arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // The program's name, plain arguments and everything after "--" are the program's.
        if (i == 0 || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            kept += argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            // mid(i) keeps the "--" itself, so a later parser still sees where the options end.
            kept += arguments.mid(i);
            break;
        }
        const QString name = nameOf(argument);
        if (name == QLatin1String("qmljsdebugger") || Flags.contains(name))
            continue;
        if (WithValue.contains(name)) {
            // "-style fusion" is two entries, so the second is skipped too; "-style=fusion" is
            // one. When the value is missing at the end of the list, the extra step just ends the
            // loop.
            if (!argument.contains(QLatin1Char('=')))
                ++i;  // its value
            continue;
        }
        kept += argument;
    }
    return kept;
}

}
