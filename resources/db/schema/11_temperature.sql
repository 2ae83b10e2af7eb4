-- Temperature monitoring: readings of storage units and temperature
-- incidents with the lots they affected.

CREATE TABLE temperature_logs (
    id                  INTEGER PRIMARY KEY AUTOINCREMENT,
    storage_unit_id     INTEGER NOT NULL REFERENCES storage_units(id),
    recorded_by_user_id INTEGER NOT NULL REFERENCES users(id),
    recorded_at         TEXT    NOT NULL,
    temperature         REAL    NOT NULL,
    notes               TEXT
);

CREATE INDEX idx_temperature_logs_recorded_at ON temperature_logs(recorded_at);
-- A search finds the readings of the units and recorders whose names hold
-- it, and the times stored as sent (no date, shown as they are), here.
CREATE INDEX idx_temperature_logs_unit ON temperature_logs(storage_unit_id);
CREATE INDEX idx_temperature_logs_recorder ON temperature_logs(recorded_by_user_id);
CREATE INDEX idx_temperature_logs_recorded_at_undated ON temperature_logs(recorded_at)
    WHERE recorded_at <> '' AND recorded_at NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*';

-- The deletion of an incident removes its audit rows by id, so an id must
-- never come back for another incident.
CREATE TABLE temperature_incidents (
    id                   INTEGER PRIMARY KEY AUTOINCREMENT,
    storage_unit_id      INTEGER NOT NULL REFERENCES storage_units(id),
    detected_at          TEXT    NOT NULL,
    resolved_at          TEXT,
    detected_temperature REAL    NOT NULL,
    description          TEXT    NOT NULL,
    corrective_action    TEXT,
    responsible_user_id  INTEGER REFERENCES users(id),
    created_at           TEXT    NOT NULL DEFAULT (datetime('now', 'localtime'))
);

-- The affected lots go with their incident; an affected lot cannot be deleted.
CREATE TABLE temperature_incident_lots (
    incident_id       INTEGER NOT NULL REFERENCES temperature_incidents(id) ON DELETE CASCADE,
    lot_id            INTEGER NOT NULL REFERENCES lots(id),
    evaluation_result TEXT    NOT NULL
);

CREATE INDEX idx_temperature_incident_lots_incident ON temperature_incident_lots(incident_id);
CREATE INDEX idx_temperature_incident_lots_lot ON temperature_incident_lots(lot_id);

-- The placements an incident closed and opened, so that its deletion undoes
-- exactly its own rows: two incidents of the same minute write the same date
-- text into `lot_storage`, and the date alone cannot tell them apart.
CREATE TABLE temperature_incident_placements (
    incident_id    INTEGER NOT NULL REFERENCES temperature_incidents(id) ON DELETE CASCADE,
    lot_storage_id INTEGER NOT NULL REFERENCES lot_storage(id) ON DELETE CASCADE,
    -- 'closed': the incident ended it; 'opened': the incident created it.
    role           TEXT    NOT NULL CHECK (role IN ('closed', 'opened')),
    -- For a placement the incident threw away: what the ledger wasted of it,
    -- no more than the lot still held, which is what the incident reports.
    -- NULL for a placement it moved or opened.
    wasted         REAL,
    PRIMARY KEY (incident_id, lot_storage_id, role)
) WITHOUT ROWID;

CREATE INDEX idx_temperature_incident_placements_storage ON temperature_incident_placements(lot_storage_id);
