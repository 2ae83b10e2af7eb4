-- Own production: recipes with their components and allergens, production
-- batches with their ingredient lots, menus, and the recipe lookups.

CREATE TABLE cooking_types (
    id          INTEGER PRIMARY KEY,
    name        TEXT    NOT NULL,
    description TEXT,
    sort_order  INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE menu_categories (
    id          INTEGER PRIMARY KEY,
    name        TEXT    NOT NULL,
    description TEXT,
    sort_order  INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE cooking_techniques (
    id          INTEGER PRIMARY KEY,
    name        TEXT    NOT NULL,
    description TEXT,
    sort_order  INTEGER NOT NULL DEFAULT 0
);

-- The process parameters keep the Italian names under which they travel.
CREATE TABLE recipe (
    id                         INTEGER PRIMARY KEY AUTOINCREMENT,
    identifier                 TEXT    NOT NULL,
    name                       TEXT    NOT NULL,
    gtin                       TEXT    NOT NULL,
    default_unit_of_measure_id INTEGER NOT NULL REFERENCES units_of_measure(id),
    description                TEXT,
    shelf_life_days            INTEGER,
    storage_min_temp           REAL,
    storage_max_temp           REAL,
    sale_price                 REAL,
    maturazione_ore            REAL,
    pastorizzazione_celsius    REAL,
    idratazione_percentuale    REAL,
    lievitazione_ore           REAL,
    temperatura_forno_celsius  REAL,
    tipo_cottura_id            INTEGER REFERENCES cooking_types(id),
    porzioni                   INTEGER,
    categoria_menu_id          INTEGER REFERENCES menu_categories(id),
    tecnica_cottura_id         INTEGER REFERENCES cooking_techniques(id),
    created_by                 INTEGER NOT NULL REFERENCES users(id),
    updated_by                 INTEGER NOT NULL REFERENCES users(id),
    -- Set by the updates, in UTC; NULL until the first one.
    updated_at                 TEXT
);

-- Components and allergen links are rewritten as a whole and go with their
-- recipe; a food used in a recipe cannot be deleted.
CREATE TABLE recipe_foods (
    id            INTEGER PRIMARY KEY AUTOINCREMENT,
    recipe_id     INTEGER NOT NULL REFERENCES recipe(id) ON DELETE CASCADE,
    food_id       INTEGER NOT NULL REFERENCES foods(id),
    food_quantity REAL    NOT NULL
);

CREATE INDEX idx_recipe_foods_recipe ON recipe_foods(recipe_id);
CREATE INDEX idx_recipe_foods_food ON recipe_foods(food_id);

CREATE TABLE recipe_allergens (
    recipe_id   INTEGER NOT NULL REFERENCES recipe(id) ON DELETE CASCADE,
    allergen_id INTEGER NOT NULL REFERENCES allergens(id)
);

CREATE INDEX idx_recipe_allergens_recipe ON recipe_allergens(recipe_id);

-- A batch is deleted before its output lot, so the lot reference protects
-- the lot of every batch that still exists.
CREATE TABLE production_batches (
    id                  INTEGER PRIMARY KEY AUTOINCREMENT,
    batch_code          TEXT    NOT NULL,
    output_lot_id       INTEGER NOT NULL REFERENCES lots(id),
    production_date     TEXT    NOT NULL,
    responsible_user_id INTEGER REFERENCES users(id),
    notes               TEXT,
    created_at          TEXT    NOT NULL DEFAULT (datetime('now', 'localtime'))
);

CREATE INDEX idx_production_batches_output ON production_batches(output_lot_id);
CREATE INDEX idx_production_batches_date ON production_batches(production_date);
-- The few whose date holds a text that is no stored date (stored as sent):
-- a search that no date can hold still finds them as the lists show them.
CREATE INDEX idx_production_batches_date_undated ON production_batches(production_date)
    WHERE production_date <> '' AND production_date NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*';
-- The history lists batches latest recorded first.
CREATE INDEX idx_production_batches_created ON production_batches(created_at);

CREATE TABLE production_batch_ingredients (
    id                  INTEGER PRIMARY KEY AUTOINCREMENT,
    production_batch_id INTEGER NOT NULL REFERENCES production_batches(id) ON DELETE CASCADE,
    source_lot_id       INTEGER NOT NULL REFERENCES lots(id),
    quantity            REAL    NOT NULL,
    unit_of_measure_id  INTEGER REFERENCES units_of_measure(id)
);

CREATE INDEX idx_production_batch_ingredients_batch ON production_batch_ingredients(production_batch_id);
CREATE INDEX idx_production_batch_ingredients_source ON production_batch_ingredients(source_lot_id);

-- Menus are deactivated, never deleted; their items are replaced on update.
CREATE TABLE menus (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    name        TEXT    NOT NULL,
    menu_type   TEXT    NOT NULL,
    description TEXT,
    notes       TEXT,
    valid_from  TEXT,
    valid_to    TEXT,
    active      INTEGER NOT NULL DEFAULT 1,
    created_by  INTEGER NOT NULL REFERENCES users(id),
    created_at  TEXT    NOT NULL DEFAULT (datetime('now', 'localtime')),
    updated_by  INTEGER REFERENCES users(id),
    -- Set by the updates, in UTC; NULL until the first one.
    updated_at  TEXT
);

CREATE TABLE menu_items (
    id               INTEGER PRIMARY KEY AUTOINCREMENT,
    menu_id          INTEGER NOT NULL REFERENCES menus(id),
    -- No reference: deleting a recipe leaves the menus that list it as they
    -- are, and their item list skips the missing dish.
    recipe_id        INTEGER NOT NULL,
    menu_category_id INTEGER NOT NULL REFERENCES menu_categories(id),
    sort_order       INTEGER NOT NULL,
    portion_price    REAL,
    notes            TEXT
);

CREATE INDEX idx_menu_items_menu ON menu_items(menu_id);

-- Own lot numbers and batch codes are made from the clock; before using one,
-- a run looks it up to keep it unique.
CREATE INDEX idx_lots_number ON lots(number);
CREATE INDEX idx_production_batches_code ON production_batches(batch_code);
