#pragma once

// The global version counters and the change signals that announce changes
// of line items, files and damage items to every view. A signal refreshes
// the family that holds the records, then marks the assessment list stale,
// then bumps its counter, in that order; it never waits and never fails.
// The FromWidget forms take a view's ref and behave the same.

#include "engine/state/state.h"

#include <string>

namespace quillory {

// Kept for the container's life; only a change of the value means anything.
extern const engine::CounterProvider lineItemsVersionProvider;
extern const engine::CounterProvider filesVersionProvider;
extern const engine::CounterProvider damageItemsVersionProvider;
extern const engine::CounterProvider userProductsVersionProvider;

void notifyLineItemsChanged(const engine::Ref& ref, const std::string& assessmentId);
void notifyLineItemsAndAssessmentListChanged(const engine::Ref& ref, const std::string& assessmentId);
void notifyLineItemsChangedWithoutTreeRefresh(const engine::Ref& ref);
void notifyLineItemsVersionChanged(const engine::Ref& ref);
void notifyLineItemsChangedFromWidget(const engine::Ref& ref, const std::string& assessmentId);
void notifyLineItemsAndAssessmentListChangedFromWidget(const engine::Ref& ref, const std::string& assessmentId);
void notifyLineItemsChangedFromWidgetWithoutTreeRefresh(const engine::Ref& ref);
void notifyLineItemsVersionChangedFromWidget(const engine::Ref& ref);
// "created", "updated" and "deleted" also mark the assessment list stale.
void notifyLineItemEntityChanged(const engine::Ref& ref, const std::string& assessmentId, const std::string& action);
void notifyFilesChanged(const engine::Ref& ref, const std::string& assessmentId);
void notifyFilesChangedFromWidget(const engine::Ref& ref, const std::string& assessmentId);
void notifyDamageItemsChanged(const engine::Ref& ref);

}  // namespace quillory
