// Qt's own windows (file dialogs, print dialogs and preview, the buttons of every question) in
// Russian, as the rest of both programs, whatever the system's language.
#pragma once

class QCoreApplication;

/// Loads Qt's Russian translations where Qt keeps them (and beside the program, as installed
/// on Windows) and installs them in `app`. False when they are not found: Qt's windows stay in
/// English, everything else works.
bool installQtTranslations(QCoreApplication &app);
