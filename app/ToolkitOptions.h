#pragma once

#include <QStringList>

// The options Qt and its platform plugins take out of the command line for themselves
// (-platform, -style, -display...), known before the application object that takes them is made.
namespace ToolkitOptions {

// The arguments without those options and their values. Errs towards taking too much: what is
// left is only read early, to refuse a mistake without a display, and read again once Qt has
// taken its own.
QStringList without(const QStringList &arguments);

}
