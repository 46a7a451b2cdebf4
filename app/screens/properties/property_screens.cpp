#include "app/screens/properties/property_screens.h"

#include "vondi_common/models/event.h"
#include "vondi_common/models/property.h"

namespace quillory {

namespace {

vondi::FrameArguments contactArguments(const vondi::Contact& contact) {
    return {{"contact", contact.uid}, {"name", contact.displayName}};
}

}  // namespace

GlobalContactsScreen::GlobalContactsScreen() : vondi::PageFrame("GlobalContactsScreen", {}) {}

ContactQuoteHistoryScreen::ContactQuoteHistoryScreen(vondi::Contact contact)
    : vondi::PageFrame("ContactQuoteHistoryScreen", contactArguments(contact)) {}

ContactSupplierRatesScreen::ContactSupplierRatesScreen(vondi::Contact contact)
    : vondi::PageFrame("ContactSupplierRatesScreen", contactArguments(contact)) {}

PropertiesScreen::PropertiesScreen() : vondi::PageFrame("PropertiesScreen", {}) {}

PropertyDetailScreen::PropertyDetailScreen(vondi::PropertyPtr property)
    : vondi::PageFrame("PropertyDetailScreen", {{"property", property ? property->id : "none"}}) {}

ClaimsScreen::ClaimsScreen() : vondi::PageFrame("ClaimsScreen", {}) {}

EventDetailScreen::EventDetailScreen(vondi::EventPtr event)
    : vondi::PageFrame("EventDetailScreen", {{"claim", event ? event->id : "none"}}) {}

}  // namespace quillory
