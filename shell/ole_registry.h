#pragma once
// The classes of objects this machine serves, with what the menus and
// dialogs show of them: their readable names, their verbs, the files each
// takes. Only the classes of the object library itself are served; any
// other class has no readable name, so its objects are drawn and kept but
// cannot be opened.
#include <optional>
#include <string>
#include <vector>

namespace vistrel {

// The readable name of a class (GBK); nothing for a class not served here.
std::optional<std::string> ReadableClassName(const std::string& className);
// The verbs of a class, verb 0 first (GBK).
std::vector<std::string> ClassVerbs(const std::string& className);
// The readable names of the classes a document can be inserted as.
std::vector<std::string> InsertableClassNames();
// The class whose readable name this is; nothing when none.
std::optional<std::string> FindOleClassByName(const std::string& readableName);
// The class a file of this extension (".png") is taken as.
std::string ClassOfExtension(const std::string& extension);
// The name patterns of the files a class takes ("*.png *.jpg ..."; "*" for any file).
std::string FilePatternsOfClass(const std::string& className);

} // namespace vistrel
