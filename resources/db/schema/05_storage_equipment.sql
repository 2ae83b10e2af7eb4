-- Storage and equipment: storage units and their types, equipment, and the
-- maintenance register.
--
-- A storage unit is deleted physically; every record that names it (lots in
-- storage, temperature readings and incidents, maintenance and sanitization
-- records) makes that deletion fail instead of leaving a dangling id.

CREATE TABLE storage_units (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    code            TEXT    NOT NULL UNIQUE,
    name            TEXT    NOT NULL,
    room_location   TEXT,
    min_temperature REAL,
    max_temperature REAL,
    active          INTEGER NOT NULL DEFAULT 1,
    created_by      INTEGER NOT NULL REFERENCES users(id)
);

CREATE TABLE storage_types (
    id   INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE
);

-- A unit's links are rewritten as a whole and removed with the unit; a type
-- that a link names cannot be deleted. Repeated type ids are stored as sent.
CREATE TABLE storage_unit_type (
    storage_id   INTEGER NOT NULL REFERENCES storage_units(id) ON DELETE CASCADE,
    storage_type INTEGER NOT NULL REFERENCES storage_types(id)
);

CREATE INDEX idx_storage_unit_type_storage ON storage_unit_type(storage_id);
CREATE INDEX idx_storage_unit_type_type ON storage_unit_type(storage_type);

CREATE TABLE equipment (
    id                        INTEGER PRIMARY KEY AUTOINCREMENT,
    code                      TEXT    NOT NULL UNIQUE,
    name                      TEXT    NOT NULL,
    equipment_type            TEXT    NOT NULL,
    department_id             INTEGER REFERENCES departments(id),
    brand                     TEXT,
    model                     TEXT,
    serial_number             TEXT,
    location                  TEXT,
    purchase_date             TEXT,
    maintenance_interval_days INTEGER,
    notes                     TEXT,
    active                    INTEGER NOT NULL DEFAULT 1,
    created_at                TEXT    NOT NULL DEFAULT (datetime('now', 'localtime')),
    created_by                INTEGER NOT NULL REFERENCES users(id),
    -- Set by the updates, in UTC; NULL until the first one.
    updated_at                TEXT,
    updated_by                INTEGER REFERENCES users(id)
);

CREATE TABLE maintenance_plans (
    id                  INTEGER PRIMARY KEY AUTOINCREMENT,
    equipment_id        INTEGER REFERENCES equipment(id),
    storage_unit_id     INTEGER REFERENCES storage_units(id),
    maintenance_type    TEXT    NOT NULL,
    interval_days       INTEGER NOT NULL,
    description         TEXT,
    responsible_user_id INTEGER REFERENCES users(id),
    notes               TEXT,
    active              INTEGER NOT NULL DEFAULT 1,
    created_at          TEXT    NOT NULL DEFAULT (datetime('now', 'localtime')),
    created_by          INTEGER NOT NULL REFERENCES users(id)
);

CREATE TABLE maintenance_logs (
    id               INTEGER PRIMARY KEY AUTOINCREMENT,
    equipment_id     INTEGER REFERENCES equipment(id),
    storage_unit_id  INTEGER REFERENCES storage_units(id),
    maintenance_type TEXT    NOT NULL,
    description      TEXT    NOT NULL,
    performed_by     INTEGER REFERENCES users(id),
    performed_at     TEXT    NOT NULL,
    scheduled_date   TEXT,
    next_due_date    TEXT,
    cost             REAL,
    parts_replaced   TEXT,
    notes            TEXT,
    created_at       TEXT    NOT NULL DEFAULT (datetime('now', 'localtime')),
    created_by       INTEGER NOT NULL REFERENCES users(id)
);

-- The latest log of each target and type is what is still due.
CREATE INDEX idx_maintenance_logs_target
    ON maintenance_logs(equipment_id, storage_unit_id, maintenance_type, performed_at);
