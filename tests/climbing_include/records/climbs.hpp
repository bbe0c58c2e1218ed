#pragma once

// A part that reaches up into a program: the layers must refuse it.
#include "programs/main.hpp"
