#pragma once

// Kept for the screens that open compose through this name.
#include "app/widgets/email/quillory_mailbox_config.h"
