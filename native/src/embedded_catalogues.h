#pragma once

#include <string_view>

namespace sim {

// The text of assets/data/<fileCode>_module_data.json as it was at build time;
// empty for an unknown code.
std::string_view embeddedCatalogue(std::string_view fileCode);

} // namespace sim
