/*
 * Lists the enumeration entries a camera offers and joins such lists into message text; a failed
 * query gives an empty list, not an error.
 */
#include "imaging/backends/genicam/FeatureEntries.h"

#include <arv.h>

namespace qon {

std::vector<std::string> availableEntries(ArvCamera* camera, const char* feature)
{
    guint count = 0;
    const char** names = arv_camera_dup_available_enumerations_as_strings(camera, feature, &count, nullptr);
    std::vector<std::string> entries;
    for (guint i = 0; names && i < count; ++i)
        entries.emplace_back(names[i]);
    // Frees only the array: its strings belong to the library and were copied above.
    g_free(names);
    return entries;
}

std::string joined(const std::vector<std::string>& entries)
{
    std::string text;
    for (const std::string& entry : entries)
        text += (text.empty() ? "" : ", ") + entry;
    return text;
}

} // namespace qon
