-- Sales: sales to customers with their items, and the sale channels.

-- The channel list reads the columns by position.
CREATE TABLE sale_channels (
    id          INTEGER PRIMARY KEY,
    code        TEXT    NOT NULL UNIQUE,
    name        TEXT    NOT NULL,
    description TEXT,
    active      INTEGER NOT NULL DEFAULT 1,
    sort_order  INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE sales (
    id                 INTEGER PRIMARY KEY AUTOINCREMENT,
    customer_id        INTEGER NOT NULL REFERENCES companies(id),
    document_number    TEXT,
    sale_date          TEXT    NOT NULL,
    notes              TEXT,
    pos_receipt_number TEXT,
    service_point      TEXT,
    sale_channel_id    INTEGER REFERENCES sale_channels(id)
);

CREATE INDEX idx_sales_date ON sales(sale_date);
-- A customer's sales latest first: a search on its name reads no further
-- than its window.
CREATE INDEX idx_sales_customer_date ON sales(customer_id, sale_date);
-- The few whose date holds a text that is no stored date (stored as sent):
-- a search that no date can hold still finds them as the lists show them.
CREATE INDEX idx_sales_date_undated ON sales(sale_date)
    WHERE sale_date <> '' AND sale_date NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*';

-- The items of a sale go with it; a sold lot cannot be deleted.
CREATE TABLE sale_items (
    id                 INTEGER PRIMARY KEY AUTOINCREMENT,
    sale_id            INTEGER NOT NULL REFERENCES sales(id) ON DELETE CASCADE,
    lot_id             INTEGER NOT NULL REFERENCES lots(id),
    quantity           REAL    NOT NULL,
    unit_of_measure_id INTEGER REFERENCES units_of_measure(id)
);

CREATE INDEX idx_sale_items_sale ON sale_items(sale_id);
CREATE INDEX idx_sale_items_lot ON sale_items(lot_id);
