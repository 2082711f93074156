// Why a receipt was not issued, told to the operator in plain Traditional Chinese: what happened
// and what to do about it. The journal keeps the technical reason; these texts never carry it.
#pragma once

#include <string>

#include "host/receipt/failure.h"

namespace kestrune::receipt {

// One or two sentences for `kind`, UTF-8.
std::string failure_text(FailureKind kind);

}  // namespace kestrune::receipt
