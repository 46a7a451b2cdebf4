#pragma once

// BaseModel and BaseModelWithStatus live beside their root.
#include "vondi_common/models/skeleton_model.h"
