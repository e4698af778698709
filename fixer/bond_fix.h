#pragma once
// Menu choice 5: rewrites the prices of "tr.asc" into points-and-32nds form
// through the work file "tr1.asc".

#include "fixer/context.h"

namespace fixer {

void BondFix(Context& context);

}  // namespace fixer
