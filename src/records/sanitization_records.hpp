/*
 * Holds the records that carry sanitization plans, and logs with their issues, to and from
 * clients. The Dto types and the query bring client data in, while the plan, issue, log and window
 * types carry data out, with names of linked rows beside their ids. A log holds its issues by
 * value in both directions, so one object contains the whole nested record. Each struct is
 * followed by a listing of its members, and the macro list at the end names the types whose JSON
 * code is compiled elsewhere.
 */
#pragma once

#include "records/record.hpp"
#include "records/list_window.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

// What the page and LAN clients send for a plan. `id` 0 asks the LAN save
// route for a new plan; the create service never reads `id` nor `active`.
struct SanitizationPlanDto {
    std::int64_t id {};
    std::string name;
    // The unit, the equipment and the area are independent optionals: the type accepts a plan with
    // none of them or with several, so any rule about combinations has to be kept by the code that
    // uses it.
    std::optional<std::int64_t> storage_unit_id;
    std::optional<std::int64_t> equipment_id;
    std::optional<std::string> area;
    std::string sanitization_type;
    std::int64_t interval_days {};
    std::optional<std::int64_t> responsible_user_id;
    std::optional<std::string> notes;
    std::int64_t active {};
};
// Members are named a second time here, so renaming one in the struct means changing this list as
// well.
QUORBEL_RECORD(SanitizationPlanDto,
               (id, name, storage_unit_id, equipment_id, area, sanitization_type, interval_days, responsible_user_id,
                notes, active))

struct SanitizationPlan {
    std::int64_t id {};
    std::string name;
    std::optional<std::int64_t> storage_unit_id;
    // Optional like the id above it, since a plan without a storage unit has no name to show.
    std::optional<std::string> storage_name;
    std::optional<std::int64_t> equipment_id;
    std::optional<std::string> equipment_name;
    std::optional<std::string> area;
    std::string sanitization_type;
    std::int64_t interval_days {};
    std::optional<std::int64_t> responsible_user_id;
    std::optional<std::string> responsible_name;
    std::optional<std::string> notes;
    std::int64_t active {};
    std::string created_at;
};
QUORBEL_RECORD(SanitizationPlan,
               (id, name, storage_unit_id, storage_name, equipment_id, equipment_name, area, sanitization_type,
                interval_days, responsible_user_id, responsible_name, notes, active, created_at))

// One issue found during a sanitization. Its resolution is decided by the
// client and stored as sent.
struct SanitizationIssueDto {
    std::int64_t issue_type_id {};
    std::string description;
    std::optional<std::string> corrective_action;
    // An integer flag that starts at 0. The type does not tie it to `resolved_by` and
    // `resolved_at`, so a resolved issue may arrive without either.
    std::int64_t resolved {};
    std::optional<std::int64_t> resolved_by;
    std::optional<std::string> resolved_at;
};
QUORBEL_RECORD(SanitizationIssueDto,
               (issue_type_id, description, corrective_action, resolved, resolved_by, resolved_at))

struct SanitizationLogDto {
    std::int64_t id {};
    // Absent for a sanitization recorded without a plan; the log has its own place and type
    // fields, so it can be described without one.
    std::optional<std::int64_t> sanitization_plan_id;
    std::optional<std::int64_t> storage_unit_id;
    std::optional<std::int64_t> equipment_id;
    std::optional<std::string> area;
    std::string sanitization_type;
    // Unlike `verified_by`, this is not optional: left unset it is 0, not absent.
    std::int64_t performed_by {};
    std::string performed_at;
    std::optional<std::int64_t> verified_by;
    std::optional<std::string> verified_at;
    std::optional<std::string> outcome;
    std::optional<std::string> products_used;
    std::optional<std::string> notes;
    std::optional<std::string> next_due_date;
    // These entries carry no log id of their own, because their place inside this log says where
    // they belong. An empty vector means no issues were reported.
    std::vector<SanitizationIssueDto> issues;
};
QUORBEL_RECORD(SanitizationLogDto,
               (id, sanitization_plan_id, storage_unit_id, equipment_id, area, sanitization_type, performed_by,
                performed_at, verified_by, verified_at, outcome, products_used, notes, next_due_date, issues))

struct SanitizationIssue {
    std::int64_t id {};
    // Ties the issue to its log explicitly, which the incoming form leaves to nesting.
    std::int64_t sanitization_log_id {};
    std::int64_t issue_type_id {};
    std::optional<std::string> issue_type_name;
    std::string description;
    std::optional<std::string> corrective_action;
    std::int64_t resolved {};
    std::optional<std::int64_t> resolved_by;
    std::optional<std::string> resolved_by_name;
    std::optional<std::string> resolved_at;
};
QUORBEL_RECORD(SanitizationIssue,
               (id, sanitization_log_id, issue_type_id, issue_type_name, description, corrective_action, resolved,
                resolved_by, resolved_by_name, resolved_at))

struct SanitizationLog {
    std::int64_t id {};
    std::optional<std::int64_t> sanitization_plan_id;
    std::optional<std::string> plan_name;
    std::optional<std::int64_t> storage_unit_id;
    std::optional<std::string> storage_name;
    std::optional<std::int64_t> equipment_id;
    std::optional<std::string> equipment_name;
    std::optional<std::string> area;
    std::string sanitization_type;
    std::int64_t performed_by {};
    // Empty when the operator's row is gone or lacks a name part.
    std::string performed_by_name;
    std::string performed_at;
    std::optional<std::int64_t> verified_by;
    std::optional<std::string> verified_by_name;
    std::optional<std::string> verified_at;
    std::optional<std::string> outcome;
    std::optional<std::string> products_used;
    std::optional<std::string> notes;
    std::optional<std::string> next_due_date;
    std::string created_at;
    // Holds the outgoing issue type, with ids and resolved names, not the Dto that clients send.
    std::vector<SanitizationIssue> issues;
};
QUORBEL_RECORD(SanitizationLog,
               (id, sanitization_plan_id, plan_name, storage_unit_id, storage_name, equipment_id, equipment_name, area,
                sanitization_type, performed_by, performed_by_name, performed_at, verified_by, verified_by_name,
                verified_at, outcome, products_used, notes, next_due_date, created_at, issues))

// How the logs are asked for: a window (see list_window.hpp).
struct SanitizationLogQuery {
    // An absent value stays distinct from a sent 0, which a plain integer could not express.
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
    std::optional<std::string> search;
};
QUORBEL_RECORD(SanitizationLogQuery, (offset, limit, search))

struct SanitizationLogWindow : WindowCount {
    std::vector<SanitizationLog> rows;
};
// `total` is not declared in this struct but comes from the WindowCount base, and it is listed
// here so that it belongs to the record beside `rows`.
QUORBEL_RECORD(SanitizationLogWindow, (rows, total))

// Their JSON is read and written by code compiled once, in sanitization_records.cpp.
#define QUORBEL_SANITIZATION_RECORDS                                                                                   \
    SanitizationPlanDto, SanitizationPlan, SanitizationIssueDto, SanitizationLogDto, SanitizationIssue,                \
        SanitizationLog, SanitizationLogQuery, SanitizationLogWindow
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_SANITIZATION_RECORDS)

} // namespace quorbel
