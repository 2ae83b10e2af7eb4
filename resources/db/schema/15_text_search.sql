-- Text search: a trigram index over the long texts of the largest tables a
-- list searches (lot numbers, sale and delivery document numbers, control
-- protocols, batch codes and notes, the journal's record ids), so that a search whose text appears on few rows finds its
-- candidate rows here instead of testing every row. The index only narrows:
-- each candidate is then tested by the list's own search, so what matches
-- stays what the row shows. Letters are folded one code point at a time
-- (`case_sensitive 0`); the program uses a trigram only where that folding
-- agrees with its own (db/search_functions.hpp).
--
-- The tables hold no copy of the texts (contentless) and no positions
-- (`detail=none`): a row is found by every trigram of the search together.
-- A contentless index forgets a row only when given the texts it was
-- indexed with, so the triggers below keep each index in the same
-- transaction as every change of its table's text.
--
-- A file made before the template held these indexes gets them when it is
-- opened: this text runs again there, hence the drops first and the filling
-- at the end.
DROP TRIGGER IF EXISTS lots_number_search_after_insert;
DROP TRIGGER IF EXISTS lots_number_search_after_delete;
DROP TRIGGER IF EXISTS lots_number_search_after_update;
DROP TRIGGER IF EXISTS sales_number_search_after_insert;
DROP TRIGGER IF EXISTS sales_number_search_after_delete;
DROP TRIGGER IF EXISTS sales_number_search_after_update;
DROP TRIGGER IF EXISTS delivery_documents_number_search_after_insert;
DROP TRIGGER IF EXISTS delivery_documents_number_search_after_delete;
DROP TRIGGER IF EXISTS delivery_documents_number_search_after_update;
DROP TRIGGER IF EXISTS delivery_controls_protocol_search_after_insert;
DROP TRIGGER IF EXISTS delivery_controls_protocol_search_after_delete;
DROP TRIGGER IF EXISTS delivery_controls_protocol_search_after_update;
DROP TRIGGER IF EXISTS production_batches_text_search_after_insert;
DROP TRIGGER IF EXISTS production_batches_text_search_after_delete;
DROP TRIGGER IF EXISTS production_batches_text_search_after_update;
DROP TRIGGER IF EXISTS audit_logs_record_search_after_insert;
DROP TRIGGER IF EXISTS audit_logs_record_search_after_delete;
DROP TRIGGER IF EXISTS audit_logs_record_search_after_update;
DROP TABLE IF EXISTS lot_number_search;
DROP TABLE IF EXISTS sale_number_search;
DROP TABLE IF EXISTS delivery_number_search;
DROP TABLE IF EXISTS delivery_protocol_search;
DROP TABLE IF EXISTS batch_text_search;
DROP TABLE IF EXISTS audit_record_search;

CREATE VIRTUAL TABLE lot_number_search USING fts5(
    number, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');
CREATE VIRTUAL TABLE sale_number_search USING fts5(
    document_number, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');
CREATE VIRTUAL TABLE delivery_number_search USING fts5(
    document_number, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');
CREATE VIRTUAL TABLE delivery_protocol_search USING fts5(
    protocol_number, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');
-- A batch is found by its code or its notes, either: a row whose every
-- trigram of the search lies in one of them or the other is still tested.
CREATE VIRTUAL TABLE batch_text_search USING fts5(
    batch_code, notes, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');
CREATE VIRTUAL TABLE audit_record_search USING fts5(
    record_id, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');

CREATE TRIGGER lots_number_search_after_insert AFTER INSERT ON lots
BEGIN
    INSERT INTO lot_number_search (rowid, number) VALUES (NEW.id, NEW.number);
END;
CREATE TRIGGER lots_number_search_after_delete AFTER DELETE ON lots
BEGIN
    INSERT INTO lot_number_search (lot_number_search, rowid, number) VALUES ('delete', OLD.id, OLD.number);
END;
CREATE TRIGGER lots_number_search_after_update AFTER UPDATE OF id, number ON lots
BEGIN
    INSERT INTO lot_number_search (lot_number_search, rowid, number) VALUES ('delete', OLD.id, OLD.number);
    INSERT INTO lot_number_search (rowid, number) VALUES (NEW.id, NEW.number);
END;

CREATE TRIGGER sales_number_search_after_insert AFTER INSERT ON sales
BEGIN
    INSERT INTO sale_number_search (rowid, document_number) VALUES (NEW.id, NEW.document_number);
END;
CREATE TRIGGER sales_number_search_after_delete AFTER DELETE ON sales
BEGIN
    INSERT INTO sale_number_search (sale_number_search, rowid, document_number)
        VALUES ('delete', OLD.id, OLD.document_number);
END;
CREATE TRIGGER sales_number_search_after_update AFTER UPDATE OF id, document_number ON sales
BEGIN
    INSERT INTO sale_number_search (sale_number_search, rowid, document_number)
        VALUES ('delete', OLD.id, OLD.document_number);
    INSERT INTO sale_number_search (rowid, document_number) VALUES (NEW.id, NEW.document_number);
END;

CREATE TRIGGER delivery_documents_number_search_after_insert AFTER INSERT ON delivery_documents
BEGIN
    INSERT INTO delivery_number_search (rowid, document_number) VALUES (NEW.id, NEW.document_number);
END;
CREATE TRIGGER delivery_documents_number_search_after_delete AFTER DELETE ON delivery_documents
BEGIN
    INSERT INTO delivery_number_search (delivery_number_search, rowid, document_number)
        VALUES ('delete', OLD.id, OLD.document_number);
END;
CREATE TRIGGER delivery_documents_number_search_after_update AFTER UPDATE OF id, document_number
    ON delivery_documents
BEGIN
    INSERT INTO delivery_number_search (delivery_number_search, rowid, document_number)
        VALUES ('delete', OLD.id, OLD.document_number);
    INSERT INTO delivery_number_search (rowid, document_number) VALUES (NEW.id, NEW.document_number);
END;

CREATE TRIGGER delivery_controls_protocol_search_after_insert AFTER INSERT ON delivery_controls
BEGIN
    INSERT INTO delivery_protocol_search (rowid, protocol_number) VALUES (NEW.id, NEW.protocol_number);
END;
CREATE TRIGGER delivery_controls_protocol_search_after_delete AFTER DELETE ON delivery_controls
BEGIN
    INSERT INTO delivery_protocol_search (delivery_protocol_search, rowid, protocol_number)
        VALUES ('delete', OLD.id, OLD.protocol_number);
END;
CREATE TRIGGER delivery_controls_protocol_search_after_update AFTER UPDATE OF id, protocol_number
    ON delivery_controls
BEGIN
    INSERT INTO delivery_protocol_search (delivery_protocol_search, rowid, protocol_number)
        VALUES ('delete', OLD.id, OLD.protocol_number);
    INSERT INTO delivery_protocol_search (rowid, protocol_number) VALUES (NEW.id, NEW.protocol_number);
END;

CREATE TRIGGER production_batches_text_search_after_insert AFTER INSERT ON production_batches
BEGIN
    INSERT INTO batch_text_search (rowid, batch_code, notes) VALUES (NEW.id, NEW.batch_code, NEW.notes);
END;
CREATE TRIGGER production_batches_text_search_after_delete AFTER DELETE ON production_batches
BEGIN
    INSERT INTO batch_text_search (batch_text_search, rowid, batch_code, notes)
        VALUES ('delete', OLD.id, OLD.batch_code, OLD.notes);
END;
CREATE TRIGGER production_batches_text_search_after_update AFTER UPDATE OF id, batch_code, notes
    ON production_batches
BEGIN
    INSERT INTO batch_text_search (batch_text_search, rowid, batch_code, notes)
        VALUES ('delete', OLD.id, OLD.batch_code, OLD.notes);
    INSERT INTO batch_text_search (rowid, batch_code, notes) VALUES (NEW.id, NEW.batch_code, NEW.notes);
END;

CREATE TRIGGER audit_logs_record_search_after_insert AFTER INSERT ON audit_logs
BEGIN
    INSERT INTO audit_record_search (rowid, record_id) VALUES (NEW.id, NEW.record_id);
END;
CREATE TRIGGER audit_logs_record_search_after_delete AFTER DELETE ON audit_logs
BEGIN
    INSERT INTO audit_record_search (audit_record_search, rowid, record_id) VALUES ('delete', OLD.id, OLD.record_id);
END;
CREATE TRIGGER audit_logs_record_search_after_update AFTER UPDATE OF id, record_id ON audit_logs
BEGIN
    INSERT INTO audit_record_search (audit_record_search, rowid, record_id) VALUES ('delete', OLD.id, OLD.record_id);
    INSERT INTO audit_record_search (rowid, record_id) VALUES (NEW.id, NEW.record_id);
END;

INSERT INTO lot_number_search (rowid, number) SELECT id, number FROM lots;
INSERT INTO sale_number_search (rowid, document_number) SELECT id, document_number FROM sales;
INSERT INTO delivery_number_search (rowid, document_number) SELECT id, document_number FROM delivery_documents;
INSERT INTO delivery_protocol_search (rowid, protocol_number) SELECT id, protocol_number FROM delivery_controls;
INSERT INTO batch_text_search (rowid, batch_code, notes) SELECT id, batch_code, notes FROM production_batches;
INSERT INTO audit_record_search (rowid, record_id) SELECT id, record_id FROM audit_logs;
-- Filled in one pass, each index is left in one piece, so that the writes
-- that follow do not keep merging the pieces of the fill.
INSERT INTO lot_number_search (lot_number_search) VALUES ('optimize');
INSERT INTO sale_number_search (sale_number_search) VALUES ('optimize');
INSERT INTO delivery_number_search (delivery_number_search) VALUES ('optimize');
INSERT INTO delivery_protocol_search (delivery_protocol_search) VALUES ('optimize');
INSERT INTO batch_text_search (batch_text_search) VALUES ('optimize');
INSERT INTO audit_record_search (audit_record_search) VALUES ('optimize');
