-- Sanitization: plans, logs of the work done and the issues found.

CREATE TABLE sanitization_plans (
    id                  INTEGER PRIMARY KEY AUTOINCREMENT,
    name                TEXT    NOT NULL,
    storage_unit_id     INTEGER REFERENCES storage_units(id),
    equipment_id        INTEGER REFERENCES equipment(id),
    area                TEXT,
    sanitization_type   TEXT    NOT NULL,
    interval_days       INTEGER NOT NULL,
    responsible_user_id INTEGER REFERENCES users(id),
    notes               TEXT,
    active              INTEGER NOT NULL DEFAULT 1,
    created_by          INTEGER NOT NULL REFERENCES users(id),
    created_at          TEXT    NOT NULL DEFAULT (datetime('now', 'localtime'))
);

CREATE TABLE sanitization_logs (
    id                   INTEGER PRIMARY KEY AUTOINCREMENT,
    sanitization_plan_id INTEGER REFERENCES sanitization_plans(id),
    storage_unit_id      INTEGER REFERENCES storage_units(id),
    equipment_id         INTEGER REFERENCES equipment(id),
    area                 TEXT,
    sanitization_type    TEXT    NOT NULL,
    performed_by         INTEGER NOT NULL REFERENCES users(id),
    performed_at         TEXT    NOT NULL,
    verified_by          INTEGER REFERENCES users(id),
    verified_at          TEXT,
    outcome              TEXT,
    products_used        TEXT,
    notes                TEXT,
    next_due_date        TEXT,
    created_at           TEXT    NOT NULL DEFAULT (datetime('now', 'localtime'))
);

-- The latest log of each plan, and of each target, is what is still due.
CREATE INDEX idx_sanitization_logs_plan ON sanitization_logs(sanitization_plan_id, performed_at);
CREATE INDEX idx_sanitization_logs_target
    ON sanitization_logs(storage_unit_id, equipment_id, area, sanitization_type, performed_at);

-- The deletion of a log removes only the log row: its issues follow here.
CREATE TABLE sanitization_issues (
    id                  INTEGER PRIMARY KEY AUTOINCREMENT,
    sanitization_log_id INTEGER NOT NULL REFERENCES sanitization_logs(id) ON DELETE CASCADE,
    issue_type_id       INTEGER NOT NULL REFERENCES issue_types(id),
    description         TEXT    NOT NULL,
    corrective_action   TEXT,
    resolved            INTEGER NOT NULL DEFAULT 0,
    resolved_by         INTEGER REFERENCES users(id),
    resolved_at         TEXT
);

CREATE INDEX idx_sanitization_issues_log ON sanitization_issues(sanitization_log_id);
