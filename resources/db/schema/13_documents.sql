-- Document archive: categories and documents.

-- Categories are deactivated, never deleted.
CREATE TABLE document_categories (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    code        TEXT    NOT NULL UNIQUE,
    name        TEXT    NOT NULL,
    description TEXT,
    active      INTEGER NOT NULL DEFAULT 1,
    sort_order  INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE documents (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    document_code   TEXT,
    category_id     INTEGER NOT NULL REFERENCES document_categories(id),
    title           TEXT    NOT NULL,
    description     TEXT,
    file_name       TEXT    NOT NULL,
    file_path       TEXT    NOT NULL,
    -- 1 when the path was filed or last changed at the desktop by a logged-in
    -- user; a path sent over the LAN (0) is served and opened only inside the
    -- archive's own folder.
    path_set_at_desktop INTEGER NOT NULL DEFAULT 0,
    -- The path a logged-in user last set at the desktop, kept while a LAN
    -- client's path stands in for it: put back, it is trusted again. NULL
    -- when no desktop user set one.
    desktop_file_path TEXT,
    file_size       INTEGER,
    mime_type       TEXT,
    issue_date      TEXT,
    expiry_date     TEXT,
    issuer_name     TEXT,
    -- reference_id names a row of the table in reference_table, which varies,
    -- so it is not a reference.
    reference_table TEXT,
    reference_id    INTEGER,
    active          INTEGER NOT NULL DEFAULT 1,
    created_at      TEXT    NOT NULL DEFAULT (datetime('now', 'localtime')),
    created_by      INTEGER NOT NULL REFERENCES users(id),
    -- Set by the updates, in UTC; NULL until the first one.
    updated_at      TEXT,
    updated_by      INTEGER REFERENCES users(id)
);

CREATE INDEX idx_documents_category ON documents(category_id);
-- The list shows the latest recorded first, a window at a time.
CREATE INDEX idx_documents_created ON documents(created_at, id);
-- A search finds the documents that refer to the records whose labels hold
-- it, and those whose dates (as stored or shown) hold it, here.
CREATE INDEX idx_documents_reference ON documents(reference_table, reference_id);
CREATE INDEX idx_documents_issue_date ON documents(issue_date);
CREATE INDEX idx_documents_expiry_date ON documents(expiry_date);
CREATE INDEX idx_documents_issue_date_undated ON documents(issue_date)
    WHERE issue_date <> '' AND issue_date NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*';
CREATE INDEX idx_documents_expiry_date_undated ON documents(expiry_date)
    WHERE expiry_date <> '' AND expiry_date NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*';
