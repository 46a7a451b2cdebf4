#pragma once

// The toolkit's legacy default style reads every colour and font again each time a
// screen-wide sheet is added or reloaded. While held it does not; the release brings it
// up to date once, to what it would have read after the last change.
namespace vondi {

// Holds may nest; the last release brings the default style up to date if a sheet changed meanwhile.
void holdDefaultStyle();
void releaseDefaultStyle();

}  // namespace vondi
