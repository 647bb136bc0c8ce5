#pragma once
// Everything a command needs to write its result.
#include "output/emit.h"
#include "output/envelope.h"
#include "output/table.h"
#include "output/text_form.h"
#include "output/width.h"
