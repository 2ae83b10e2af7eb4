-- Application core: users, settings and the audit journal.

CREATE TABLE users (
    id                    INTEGER PRIMARY KEY AUTOINCREMENT,
    nick_name             TEXT    NOT NULL UNIQUE COLLATE NOCASE,
    password_hash         TEXT    NOT NULL DEFAULT '',
    first_name            TEXT    NOT NULL,
    last_name             TEXT    NOT NULL,
    role                  TEXT,
    email                 TEXT,
    phone                 TEXT,
    active                INTEGER NOT NULL DEFAULT 1,
    last_login_at         TEXT,
    failed_login_attempts INTEGER NOT NULL DEFAULT 0,
    created_at            TEXT    NOT NULL DEFAULT (datetime('now', 'localtime'))
);

CREATE TABLE configurations (
    key        TEXT NOT NULL PRIMARY KEY,
    value      TEXT NOT NULL,
    data_type  TEXT NOT NULL DEFAULT 'string',
    updated_at TEXT NOT NULL DEFAULT (datetime('now', 'localtime'))
);

-- record_id is TEXT so the integer id the writer binds reads back as its
-- decimal text.
CREATE TABLE audit_logs (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    table_name TEXT NOT NULL,
    record_id  TEXT NOT NULL,
    operation  TEXT NOT NULL CHECK (operation IN ('INSERT', 'UPDATE', 'DELETE')),
    old_values TEXT,
    new_values TEXT,
    user_id    INTEGER REFERENCES users(id),
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))
);

CREATE INDEX idx_audit_logs_record ON audit_logs(table_name, record_id);
CREATE INDEX idx_audit_logs_created_at ON audit_logs(created_at);
