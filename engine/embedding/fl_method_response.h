#pragma once

// The answer to a method call: success with a result, an error with code,
// message and details, or not implemented.

#include <glib-object.h>

#include "engine/embedding/fl_value.h"

G_BEGIN_DECLS

#define FL_METHOD_RESPONSE_ERROR fl_method_response_error_quark()

typedef enum {
    FL_METHOD_RESPONSE_ERROR_FAILED,
    // The other side answered with an error response.
    FL_METHOD_RESPONSE_ERROR_REMOTE_ERROR,
    // Nobody implements the method.
    FL_METHOD_RESPONSE_ERROR_NOT_IMPLEMENTED,
} FlMethodResponseError;

GQuark fl_method_response_error_quark(void) G_GNUC_CONST;

G_DECLARE_DERIVABLE_TYPE(FlMethodResponse, fl_method_response, FL, METHOD_RESPONSE, GObject)

struct _FlMethodResponseClass {
    GObjectClass parent_class;
};

G_DECLARE_FINAL_TYPE(FlMethodSuccessResponse, fl_method_success_response, FL, METHOD_SUCCESS_RESPONSE,
                     FlMethodResponse)
G_DECLARE_FINAL_TYPE(FlMethodErrorResponse, fl_method_error_response, FL, METHOD_ERROR_RESPONSE, FlMethodResponse)
G_DECLARE_FINAL_TYPE(FlMethodNotImplementedResponse, fl_method_not_implemented_response, FL,
                     METHOD_NOT_IMPLEMENTED_RESPONSE, FlMethodResponse)

// The result of a success response (transfer none). For an error or
// not-implemented response returns NULL and sets error.
FlValue* fl_method_response_get_result(FlMethodResponse* response, GError** error);

// A NULL result is the null value.
FlMethodSuccessResponse* fl_method_success_response_new(FlValue* result);
FlValue* fl_method_success_response_get_result(FlMethodSuccessResponse* response);

// message and details may be NULL.
FlMethodErrorResponse* fl_method_error_response_new(const gchar* code, const gchar* message, FlValue* details);
const gchar* fl_method_error_response_get_code(FlMethodErrorResponse* response);
const gchar* fl_method_error_response_get_message(FlMethodErrorResponse* response);
FlValue* fl_method_error_response_get_details(FlMethodErrorResponse* response);

FlMethodNotImplementedResponse* fl_method_not_implemented_response_new(void);

G_END_DECLS
