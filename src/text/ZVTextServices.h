#pragma once

// Start-up of the text module: installs the caption renderer the data layer and the export call, and
// the caption overlay the preview lays over its picture.
namespace ZVTextServices {
void install();
} // namespace ZVTextServices
