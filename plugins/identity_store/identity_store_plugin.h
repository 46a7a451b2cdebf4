#pragma once

// The identity client's local database: a key-value store per named store,
// kept in SQLite. Not for secrets: credentials live in the secure store.
//
// Method channel "com.quillory/identity_store" (standard method codec).
// Every call takes a map with "store": a non-empty string naming the store.
//   get    {store, key}          -> the value (string), or null when absent
//   set    {store, key, value}   -> null; key and value are strings, the value replaces any previous one
//   remove {store, key}          -> null; removing an absent key is no error
//   keys   {store}               -> list of the store's keys (strings), in byte order
//   clear  {store}               -> null; empties that store only
// Keys and values are kept exactly as given (any text, quotes and NULs included).
// Errors (code, message):
//   "invalid_arguments"  an argument is missing or has the wrong type
//   "database_error"     the database cannot be opened, read or written; the message says why
// Any other method answers not implemented.
//
// The database is <XDG data home>/com.quillory.app/identity_store.db, or the
// file named by QUILLORY_IDENTITY_STORE_DB when set (read at registration).
// It is opened on the first call, created 0600 in a 0700 directory.

#include "engine/embedding/fl_plugin_registrar.h"

G_BEGIN_DECLS

#define IDENTITY_STORE_PLUGIN_DB_ENV "QUILLORY_IDENTITY_STORE_DB"

__attribute__((visibility("default"))) void identity_store_plugin_register_with_registrar(
    FlPluginRegistrar* registrar);

G_END_DECLS
