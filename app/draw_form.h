// The form: footer, title box, field rows, and the first paint of every field.
#pragma once

namespace tav {

// Paints the whole form once, at the end of start-up, and leaves every field
// on its start value with the focus on the Offline reader row.
void DrawForm();

}  // namespace tav
