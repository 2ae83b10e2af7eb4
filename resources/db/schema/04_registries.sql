-- Registries: companies, departments, units of measure, the non-conformity
-- vocabulary and the food catalogue.
--
-- Key policy of the whole schema:
-- * Rows the program inserts get AUTOINCREMENT ids, so the id of a deleted row
--   is never handed out again: ids live on in audit rows, stock-movement
--   origins, document references and status history. Reference lists, whose
--   rows come with the template, keep plain integer keys.
-- * A column that holds the id of another row references it. Rows that later
--   records need are protected by the default (no action): deleting them
--   fails while anything still points at them. Child rows that belong to their
--   parent and are deleted together with it cascade.
-- * Timestamps filled by the database are local "%Y-%m-%d %H:%M:%S" text,
--   because lists sort on them.

CREATE TABLE companies (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    company_type TEXT    NOT NULL,
    legal_name   TEXT    NOT NULL,
    vat_number   TEXT,
    tax_code     TEXT,
    address      TEXT,
    city         TEXT,
    postal_code  TEXT,
    province     TEXT,
    country      TEXT,
    phone        TEXT,
    email        TEXT,
    pec          TEXT,
    notes        TEXT,
    created_by   INTEGER NOT NULL REFERENCES users(id),
    created_at   TEXT    NOT NULL DEFAULT (datetime('now', 'localtime')),
    updated_at   TEXT
);

-- The import looks every VAT number up before inserting it.
CREATE INDEX idx_companies_vat_number ON companies(vat_number);

CREATE TABLE departments (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    code        TEXT    NOT NULL UNIQUE,
    name        TEXT    NOT NULL,
    description TEXT,
    active      INTEGER NOT NULL DEFAULT 1,
    created_at  TEXT    NOT NULL DEFAULT (datetime('now', 'localtime')),
    created_by  INTEGER NOT NULL REFERENCES users(id)
);

CREATE TABLE units_of_measure (
    id                INTEGER PRIMARY KEY AUTOINCREMENT,
    code              TEXT    NOT NULL,
    name              TEXT    NOT NULL,
    symbol            TEXT    NOT NULL,
    unit_type         TEXT    NOT NULL,
    base_unit_id      INTEGER REFERENCES units_of_measure(id),
    conversion_factor REAL,
    decimal_places    INTEGER NOT NULL DEFAULT 2,
    -- A new unit must be active: the settings page reloads the active list
    -- after adding one and expects to find it there.
    active            INTEGER NOT NULL DEFAULT 1,
    created_at        TEXT    NOT NULL DEFAULT (datetime('now', 'localtime'))
);

CREATE TABLE allergens (
    id       INTEGER PRIMARY KEY,
    name     TEXT NOT NULL,
    category TEXT NOT NULL,
    note     TEXT
);

CREATE TABLE issue_categories (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    code        TEXT    NOT NULL UNIQUE,
    name        TEXT    NOT NULL,
    description TEXT,
    active      INTEGER NOT NULL DEFAULT 1,
    created_at  TEXT    NOT NULL DEFAULT (datetime('now', 'localtime')),
    created_by  INTEGER NOT NULL REFERENCES users(id),
    updated_at  TEXT,
    updated_by  INTEGER REFERENCES users(id)
);

CREATE TABLE issue_types (
    id                INTEGER PRIMARY KEY AUTOINCREMENT,
    issue_category_id INTEGER NOT NULL REFERENCES issue_categories(id),
    code              TEXT    NOT NULL UNIQUE,
    name              TEXT    NOT NULL,
    description       TEXT,
    severity_default  TEXT,
    active            INTEGER NOT NULL DEFAULT 1,
    created_at        TEXT    NOT NULL DEFAULT (datetime('now', 'localtime')),
    created_by        INTEGER NOT NULL REFERENCES users(id),
    updated_at        TEXT,
    updated_by        INTEGER REFERENCES users(id)
);

CREATE TABLE food_categories (
    id          INTEGER PRIMARY KEY,
    name        TEXT NOT NULL,
    description TEXT
);

-- The column order is part of the contract: reads by id and by barcode map
-- the columns by position.
CREATE TABLE foods (
    id                         INTEGER PRIMARY KEY AUTOINCREMENT,
    food_uuid                  TEXT,
    gtin                       TEXT    NOT NULL,
    name                       TEXT    NOT NULL,
    default_unit_of_measure_id INTEGER NOT NULL REFERENCES units_of_measure(id),
    category_id                INTEGER NOT NULL REFERENCES food_categories(id),
    producer_id                INTEGER NOT NULL REFERENCES companies(id),
    description                TEXT,
    country                    TEXT    NOT NULL,
    shelf_life_days            INTEGER,
    storage_min_temp           REAL,
    storage_max_temp           REAL,
    internal_production        INTEGER NOT NULL DEFAULT 0,
    purchase_price             REAL,
    active                     INTEGER NOT NULL DEFAULT 1,
    created_at                 TEXT    NOT NULL DEFAULT (datetime('now', 'localtime')),
    created_by                 INTEGER NOT NULL REFERENCES users(id),
    -- No reference: deleting a recipe leaves the product made from it as it is.
    source_recipe_id           INTEGER
);

CREATE INDEX idx_foods_gtin ON foods(gtin);
CREATE INDEX idx_foods_source_recipe ON foods(source_recipe_id);

-- A food's links are replaced as a whole and go with the food; a repeated
-- pair is stored as sent.
CREATE TABLE food_allergens (
    food_id     INTEGER NOT NULL REFERENCES foods(id) ON DELETE CASCADE,
    allergen_id INTEGER NOT NULL REFERENCES allergens(id)
);

CREATE INDEX idx_food_allergens_food ON food_allergens(food_id);

-- Read only: a food that is a parent or a component cannot be deleted.
CREATE TABLE food_components (
    id                INTEGER PRIMARY KEY,
    parent_food_id    INTEGER NOT NULL REFERENCES foods(id),
    component_food_id INTEGER NOT NULL REFERENCES foods(id)
);
