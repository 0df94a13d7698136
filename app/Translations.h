#pragma once

class QCoreApplication;

// The program's texts and Qt's own (dialog buttons, context menus) in the user's language, as
// the environment names it (LANGUAGE, LC_ALL, LC_MESSAGES, LANG). English, the source language,
// needs nothing; a language without a translation stays English.
namespace Translations {

void install(QCoreApplication &app);

}
