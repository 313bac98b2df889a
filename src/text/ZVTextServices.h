#pragma once

// Start-up of the text module: installs the caption renderer the data layer and the export call.
namespace ZVTextServices {
void install();
} // namespace ZVTextServices
