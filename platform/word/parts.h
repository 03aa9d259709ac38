#pragma once
// Inside the document layer: the fixed parts of a new document.

#include <string>

namespace kz::word::detail {

inline constexpr const char *kPartHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Namespace declarations of the document, header and footer parts.
extern const char *const kNamespaces;

std::string contentTypes(bool header, bool footer);
std::string packageRels();
std::string documentRels(bool header, bool footer);
std::string stylesXml();
// The document's settings; proofingMarksHidden: no spelling or grammar marks.
std::string settingsXml(bool proofingMarksHidden = false);
std::string pageNumberFooter();

}  // namespace kz::word::detail
