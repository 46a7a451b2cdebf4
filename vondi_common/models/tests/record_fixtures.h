/*
 * Holds two JSON records as constant text, a user and a measurement, for tests to read back and
 * compare. Neighbouring raw string literals are joined by the compiler into one line without
 * blanks between members, which is the form a compact JSON dump has. A stray space or a moved
 * member therefore changes the text under comparison.
 */
#pragma once

// Records with every member the writers know set, in their wire order.

namespace vondi {

// Number spelling matters as well as order: 85.0 parses as a floating value and dumps with its
// ".0", while 1 stays an integer. The null for isChecked is a written member, not an omission.
inline constexpr const char* kFullUserText =
    R"({"id":"u1","cognitoId":"c-1","email":"ann@example.com","firstName":"Ann","lastName":"Lee",)"
    R"("avatar":{"id":"s1","bucket":"media","key":"avatars/u1.png","url":"https://cdn.example.com/u1.png"},)"
    R"("telephone":"+6421000000","address":"1 Main St","description":"Builder","legalName":"Ann Lee Ltd",)"
    R"("industry":"Construction","companySize":"2-10","website":"https://ann.example.com","labourRate":85.0,)"
    R"("marginRate":0.2,"materialRate":1.1,"taxRate":0.15,"taxName":"GST","taxNumber":"123-456",)"
    R"("currencySymbol":"$","currency":"NZD","country":"NZ","postCode":"1010","weekStartsOn":1,)"
    R"("userType":"COMPANY","userRoles":[{"id":"r1","role":"OWNER","userRoleType":"ENTITY"}],)"
    R"("entityRoles":[{"id":"r2","role":"USER","userRoleType":"PROPERTY"}],)"
    R"("usages":[{"id":"us1","inputTokens":10}],"activities":[{"id":"a1","action":"USER_LOGGED_IN"}],)"
    R"("policies":[{"id":"po1","name":"P-1"}],"tutorialCompleted":"2024-01-01",)"
    R"("allowedEmailDomains":["example.com","acme.org"],"records":[{"id":"f1","name":"Memo","isChecked":null}],)"
    R"("createdAt":"2024-03-05T04:07:09.000Z","updatedAt":"2024-03-06T00:00:00.000Z","deletedAt":"2024-03-07T00:00:00.000Z"})";

// The steps agree with the value: the group yields 5.0, the next step multiplies by 2.5, and the
// running result 12.5 equals the record's value. Keep them consistent when changing one of these
// numbers.
inline constexpr const char* kFullMeasurementText =
    R"({"id":"m1","identityKey":"ik","label":"Wall area","value":12.5,"unit":"m2","method":"trace",)"
    R"("measuredBy":"agent","confidence":80,"tier":"derived","basis":"drawing A1","gap":"height unknown",)"
    R"("formula":"w*h","clause":"R1","contextFact":"north wall",)"
    R"("steps":[{"kind":"group","label":"g","steps":[{"kind":"measurement","op":"+","ref":"a1","unit":"m",)"
    R"("tier":"measured","value":5.0,"running":5.0}]},{"kind":"number","op":"*","value":2.5,"running":12.5}],)"
    R"("sourceAnchors":[{"id":"s1","identityKey":"k1","kind":"pdf_annotation","sourceContentHash":"h",)"
    R"("assessmentFile":{"id":"f1","name":"plan.pdf"},"pdfPage":{"id":"p1"},"assessmentImage":{"id":"i1"},)"
    R"("annotation":{"id":"a1"},"pageNumber":3,"normalizedBounds":[0.1,0.2,0.5,1.0],"cadSheetNumber":2,)"
    R"("cadSheetName":"S2","cadEntityIds":["e1"],"cadLayers":["L"],"bimGlobalIds":["g1"],)"
    R"("normalizedQuery":"q","queryFingerprint":"fp","colour":"#ff0000","layer":"walls","origin":"agent"}],)"
    R"("derivedFromUIDs":["m2"],"derivedFrom":[{"id":"m2","label":"Width","value":5.0,"unit":"m"}]})";

}  // namespace vondi
