#pragma once

// The records that embed one another (a user holds files, a file holds line
// items, a line item holds its file, image, page, damage item and users...)
// are held through shared pointers so their headers can refer to each other.
// Records outside this set are held by value.

#include <memory>

namespace vondi {

// A list element on the parser's tape (vondi_common/utils/json_tape.h).
class JsonTapeValue;

class User;
class UserRole;
class Activity;
class Assessment;
class Property;
class Report;
class Policy;
class Event;
class EditLog;
class Message;
class AssessmentFile;
class AssessmentImage;
class PDFPage;
class ImageMeasurementResult;
class DamageItem;
class LineItem;
class Annotation;

using UserPtr = std::shared_ptr<User>;
using UserRolePtr = std::shared_ptr<UserRole>;
using ActivityPtr = std::shared_ptr<Activity>;
using AssessmentPtr = std::shared_ptr<Assessment>;
using PropertyPtr = std::shared_ptr<Property>;
using ReportPtr = std::shared_ptr<Report>;
using PolicyPtr = std::shared_ptr<Policy>;
using EventPtr = std::shared_ptr<Event>;
using EditLogPtr = std::shared_ptr<EditLog>;
using MessagePtr = std::shared_ptr<Message>;
using AssessmentFilePtr = std::shared_ptr<AssessmentFile>;
using AssessmentImagePtr = std::shared_ptr<AssessmentImage>;
using PDFPagePtr = std::shared_ptr<PDFPage>;
using ImageMeasurementResultPtr = std::shared_ptr<ImageMeasurementResult>;
using DamageItemPtr = std::shared_ptr<DamageItem>;
using LineItemPtr = std::shared_ptr<LineItem>;
using AnnotationPtr = std::shared_ptr<Annotation>;

}  // namespace vondi
