#pragma once
// Making a new data file: the schema and the shipped rows (settings, built-in
// venues and events, scoring systems) from data/schema.sql and
// data/builtin.sql.

#include "platform/db/db.h"

#include <QString>

#include <stdexcept>

namespace kz::data {

// The target of a build already exists; it is never replaced.
class FileExists : public std::runtime_error {
public:
    explicit FileExists(const QString &path);
};

// Builds a data file at path from the two scripts. The file is written under
// a temporary name in the same folder and renamed into place only when it is
// complete, so path never holds a half-built file. Throws FileExists when
// path exists (also when it appears meanwhile), kz::db::Error when a script
// fails, std::runtime_error for any other failure; the temporary file is
// removed in every case.
void buildDataFile(const QString &path, const QString &schemaSql, const QString &builtinSql);

// The two scripts as compiled into the program.
QString schemaSql();
QString builtinSql();

// A fresh data file at path with the shipped contents (the compiled-in
// scripts). Throws as buildDataFile.
void createDataFile(const QString &path);

// Every table of the compiled-in schema with its columns in order, read from
// a database made from it in memory (once per run): what a data file must
// hold to be one of ours.
const db::Schema &schemaTables();

// Every object (table, index, trigger, view) of the compiled-in schema with
// its definition, read the same way: all a data file of ours may hold.
const db::SchemaObjects &schemaObjects();

}  // namespace kz::data
