// Calculation type 4: lists of the dataset's end-members in a chemical system.
#pragma once

namespace pg {

// One list calculation: reads the dataset header and names, asks for the
// system, then lists every end-member made of the chosen components only.
void domakelist();

}  // namespace pg
