#pragma once
// Qt's own dialogs (the file dialogs, standard buttons) speak the program's
// Simplified Chinese, whatever the system's language.
namespace vistrel {

// Loads Qt's Chinese catalogue into the running application once; without
// it installed (Debian qt6-translations-l10n) Qt's texts stay English.
void InstallQtTranslations();

} // namespace vistrel
