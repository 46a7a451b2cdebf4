#pragma once

// Frames of the contacts, properties and claims screens until they are built.

#include "vondi_common/widgets/page_frame.h"
#include "vondi_common/models/contact.h"
#include "vondi_common/models/model_fwd.h"

namespace quillory {

class GlobalContactsScreen : public vondi::PageFrame {
public:
    GlobalContactsScreen();
};

class ContactQuoteHistoryScreen : public vondi::PageFrame {
public:
    explicit ContactQuoteHistoryScreen(vondi::Contact contact);
};

class ContactSupplierRatesScreen : public vondi::PageFrame {
public:
    explicit ContactSupplierRatesScreen(vondi::Contact contact);
};

class PropertiesScreen : public vondi::PageFrame {
public:
    PropertiesScreen();
};

class PropertyDetailScreen : public vondi::PageFrame {
public:
    explicit PropertyDetailScreen(vondi::PropertyPtr property);
};

class ClaimsScreen : public vondi::PageFrame {
public:
    ClaimsScreen();
};

// A claim (an `Event` record), or none.
class EventDetailScreen : public vondi::PageFrame {
public:
    explicit EventDetailScreen(vondi::EventPtr event);
};

}  // namespace quillory
